# Quillora: the two commands are `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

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

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/quillora-bench
	$(BUILD_DIR)/bin/quillora-ui-bench

clean:
	rm -rf $(BUILD_DIR)
