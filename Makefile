# Quillora: the two commands are `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The readers of outside input under the sanitizers and libFuzzer (clang); FUZZ_SECONDS per target.
FUZZ_DIR ?= build-fuzz
SOAK_MINUTES ?= 60
FUZZ_SECONDS ?= 60
# Processes of each fuzz target at once (one shared corpus).
FUZZ_WORKERS ?= 1

.PHONY: all deps configure build run test bench clean fuzz fuzz-build soak

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts Quillora on the desktop when there is one (Wayland, or an X display that answers);
# without a display it paints the demo recording headlessly (a progress line on the terminal
# while it plays) and prints where the picture is.
run: build
	@if [ -n "$$WAYLAND_DISPLAY" ] || { [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; }; then \
		exec $(BUILD_DIR)/bin/quillora; \
	else \
		$(BUILD_DIR)/bin/quillora-render data/demo/demo.qst -o $(BUILD_DIR)/demo.png && \
		echo "Demo painting written: $(abspath $(BUILD_DIR))/demo.png"; \
	fi

# The suite, then every fuzz corpus and regression input replayed under the sanitizers.
test: build fuzz-build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(FUZZ_DIR) --output-on-failure -j $(JOBS)

fuzz-build: deps
	@cmake -S tests/fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS: executions and coverage per target; a finding fails.
fuzz: fuzz-build
	FUZZ_WORKERS=$(FUZZ_WORKERS) tests/fuzz/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# A long painting session (SOAK_MINUTES, 60 by default) with its checks; the memory curve goes
# to build/soak-curve.csv.
soak: build
	$(BUILD_DIR)/bin/quillora-soak --minutes $(SOAK_MINUTES) --curve $(BUILD_DIR)/soak-curve.csv

bench: build
	$(BUILD_DIR)/bin/quillora-bench
	$(BUILD_DIR)/bin/quillora-ui-bench
	$(BUILD_DIR)/bin/quillora-input-bench
	xvfb-run -a -s '-screen 0 2560x1440x24' $(BUILD_DIR)/bin/quillora-window-bench
	xvfb-run -a -s '-screen 0 1600x1000x24' $(BUILD_DIR)/bin/quillora-pen-latency-bench
	xvfb-run -a -s '-screen 0 1600x1000x24' $(BUILD_DIR)/bin/quillora-commands-bench
	xvfb-run -a -s '-screen 0 2560x1440x24' $(BUILD_DIR)/bin/quillora-hud-bench
	xvfb-run -a -s '-screen 0 1600x1000x24' $(BUILD_DIR)/bin/quillora-shortcut-bench
	xvfb-run -a -s '-screen 0 2560x1440x24' $(BUILD_DIR)/bin/quillora-thumbnail-bench
	xvfb-run -a -s '-screen 0 2560x1440x24' $(BUILD_DIR)/bin/quillora-paper-bench
	xvfb-run -a -s '-screen 0 1600x1000x24' $(BUILD_DIR)/bin/quillora-settings-bench

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
