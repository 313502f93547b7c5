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

# Paints the demo recording headlessly (a progress line on the terminal while it plays) and
# prints where the picture is.
run: build
	@$(BUILD_DIR)/bin/quillora-render data/demo/demo.qst -o $(BUILD_DIR)/demo.png
	@echo "Demo painting written: $(abspath $(BUILD_DIR))/demo.png"

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/quillora-bench
	$(BUILD_DIR)/bin/quillora-ui-bench

clean:
	rm -rf $(BUILD_DIR)
