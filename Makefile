# Front door: `make run` builds and starts the client, `make test` builds and
# runs every test. Both install what is missing first (scripts/setup).
BUILD ?= build
JOBS ?= $(shell nproc)
SETUP_STAMP := third_party/.setup-done

# Let ccache share results between clones in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all setup configure configured build run test bench clean fuzz tsan sanitize

all: build

$(SETUP_STAMP): scripts/setup
	bash scripts/setup

setup:
	bash scripts/setup

# BUILD_TYPE (Release: no debug info), OPTIMIZE (Release's -O level: 1, or 2
# for a package) and DEBUG_INFO (none, line, full) choose how the code is
# compiled: `make build DEBUG_INFO=full` for a debugger.
# `make configure` always configures; the other targets only when the build
# folder has never been configured or the choices above changed (a build
# configures again by itself when a CMakeLists.txt changed).
CONFIGURE_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=$(or $(BUILD_TYPE),Release) \
	-DQV_OPTIMIZE=$(or $(OPTIMIZE),1) -DQV_DEBUG_INFO=$(or $(DEBUG_INFO),none)
CONFIGURE_STAMP := $(BUILD)/.configure-args
configure: $(SETUP_STAMP)
	cmake -S . -B $(BUILD) $(CONFIGURE_ARGS)
	@echo '$(CONFIGURE_ARGS)' > $(CONFIGURE_STAMP)

configured: $(SETUP_STAMP)
	@if [ ! -f $(BUILD)/build.ninja ] || [ ! -f $(BUILD)/CMakeCache.txt ] \
		|| [ "$$(cat $(CONFIGURE_STAMP) 2>/dev/null)" != '$(CONFIGURE_ARGS)' ]; then \
		cmake -S . -B $(BUILD) $(CONFIGURE_ARGS) && echo '$(CONFIGURE_ARGS)' > $(CONFIGURE_STAMP); \
	fi

build: configured
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS) || exit 1; \
	echo "build: $$(( $$(date +%s) - start )) s wall time with $(JOBS) jobs"

# The benchmarks (bench/; run by hand from build/bin/bench_*). `make build` and
# `make test` leave them out; `make test` checks that they compile.
bench: configured
	cmake --build $(BUILD) -j $(JOBS) --target bench_all

# The client against the development server (scripts/run-dev says what it starts).
run: build
	@BUILD=$(BUILD) bash scripts/run-dev

# Most tests spend their time waiting (for a server's reply, a window's paint,
# a call to ring out): ctest runs twice as many as there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
test: build
	cd $(BUILD) && ctest -j $(TEST_JOBS) --output-on-failure

# Fuzzing: clang + libFuzzer (AddressSanitizer, UBSan) in its own build folder;
# every target runs FUZZ_SECONDS over its seed corpus (fuzz/corpus/<name>).
# New inputs go to $(FUZZ_BUILD)/corpus/<name>, crashes to $(FUZZ_BUILD)/crashes/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: $(SETUP_STAMP)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@failed=""; mkdir -p $(FUZZ_BUILD)/crashes; \
	for bin in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
		[ -f "$$bin" ] && [ -x "$$bin" ] || continue; \
		name=$${bin##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
		echo "== fuzz_$$name ($(FUZZ_SECONDS) s)"; \
		QT_QPA_PLATFORM=offscreen $$bin -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/crashes/$$name- \
			$(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: failures in:$$failed (see $(FUZZ_BUILD)/crashes/)"; exit 1; fi

# The media engine's tests under ThreadSanitizer: clang in its own build folder;
# host/LumivorAV/tsan.supp holds what lies inside Qt (not built with the sanitizer).
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= tst_lav_threads tst_lav_audio tst_lav_video tst_lav_video_rx tst_lav_engine_net tst_lav_call \
	tst_lav_channel
tsan: $(SETUP_STAMP)
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tests_lav tst_lav_threads
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/host/LumivorAV/tsan.supp" \
		ctest --output-on-failure -R "^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$"

# The flow tests (the assembled program, as a person uses it) under
# AddressSanitizer and UBSan, in their own build folder; SANITIZE_TESTS chooses
# other tests by ctest name (`make sanitize SANITIZE_TESTS=.`: every test), and
# then the whole tree is built.
SANITIZE_BUILD ?= build-sanitize
ifeq ($(origin SANITIZE_TESTS),undefined)
SANITIZE_TESTS := _flow$$
SANITIZE_TARGETS := tests_flows tests_live qv_devserver
else
SANITIZE_TARGETS := all
endif
sanitize: $(SETUP_STAMP)
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target $(SANITIZE_TARGETS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS="detect_leaks=0 abort_on_error=1" \
		UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
		ctest -j $(JOBS) --output-on-failure -R "$(SANITIZE_TESTS)"

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(SANITIZE_BUILD)
