# Front door: `make run` builds and starts the client, `make test` builds and
# runs every test. Both install what is missing first (scripts/setup).
BUILD ?= build
JOBS ?= $(shell nproc)
SETUP_STAMP := third_party/.setup-done

# Let ccache share results between clones in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all setup configure build run test bench clean

all: build

$(SETUP_STAMP): scripts/setup
	bash scripts/setup

setup:
	bash scripts/setup

configure: $(SETUP_STAMP)
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(or $(BUILD_TYPE),RelWithDebInfo)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/bin/Qv_Vizo; \
	else \
		echo "make run: no display found; starting under xvfb-run"; \
		xvfb-run -a $(BUILD)/bin/Qv_Vizo; \
	fi

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
