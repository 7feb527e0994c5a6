# Build, test and run the engine. `make run` and `make test` install the
# Debian packages the build needs first, so each works on a fresh machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PACKAGES   := g++ cmake ninja-build libxml2-dev libboost-dev bison flex \
              googletest libgtest-dev libbenchmark-dev lld
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all build bench deps test test-release test-asan run clean

all: build

# A package counts as present only when it is fully installed: one that was
# removed but left its configuration behind is still known to dpkg.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' \
	    || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The benchmark programs (bench/), which no test runs and `build` leaves out.
bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEN_SANITIZE=ON -DKORVEN_BENCH=OFF

# A test that hangs fails after CTEST_TIMEOUT seconds; finding no tests at all
# is an error too, so a broken test discovery cannot pass for a green run.
CTEST_TIMEOUT ?= 900
CTEST_FLAGS    = --output-on-failure --no-tests=error --timeout $(CTEST_TIMEOUT) -j $(JOBS)

test-release: build
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

# Every sanitizer report (leaks included) aborts the process that made it, so
# the test fails, also where a transcript expects a non-zero exit status.
test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS)

test: deps
	$(MAKE) test-release
	$(MAKE) test-asan

# The engine alone: the tests and benchmarks are not needed to run it.
run: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) --target korven-server
	@echo "--- the engine's replies to examples/demo.session:"
	@./$(BUILD)/korven-server < examples/demo.session

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
