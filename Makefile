# brantlow: build, run and test. `make run` and `make test` set up everything they need.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test check-layers bench test-asan clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@mkdir -p $(BUILD_DIR)/run && cp -n samples/field.csv $(BUILD_DIR)/run/
	$(BUILD_DIR)/brantlow -i $(BUILD_DIR)/run/field.csv

test: build
	@tools/check-layers.py
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

check-layers:
	@tools/check-layers.py

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b; done

test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRANTLOW_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target engine_tests
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -E '^ui(\.|_tests_NOT_BUILT)'

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
