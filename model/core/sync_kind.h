#pragma once

#include <cstdint>

namespace ZEPH
{
    // How the processes of a system synchronise besides handshakes and
    // broadcasts, as the type checker finds it in the channels and the
    // interface declarations: a model may use input/output or CSP
    // synchronisation, not both.
    enum class SyncKind : int32_t
    {
        mixed = -1,
        handshake = 0,
        inputOutput = 1,
        csp = 2
    };
}
