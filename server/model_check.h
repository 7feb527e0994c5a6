#ifndef KORVEN_SERVER_MODEL_CHECK_H
#define KORVEN_SERVER_MODEL_CHECK_H

// The statistics section of a "modelCheck" reply.

#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/statistical_result.h"

#include <string>
#include <vector>

namespace server {

// Appends the result text line (when the text is not empty), a line for
// each reason of an error verdict, then the lines and plots the figures of
// the result call for by the kind of the job's property, dot-doubled and
// closed by the end mark. The confidence figures use the alpha and epsilon
// of the options block.
void appendStatistics(std::string& reply, const AbstractJob& job, const StatisticalResult& result,
                      const std::string& text, const Options& options,
                      const std::vector<std::string>& reasons = {});

}  // namespace server

#endif
