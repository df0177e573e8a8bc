# brantlow: build, run and test. `make run` and `make test` set up everything they need.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Tests run at once: half as many again as JOBS, since the UI tests spend about
# a third of their time waiting on their X servers and timers.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + ($(JOBS) + 1) / 2 )))

TSAN_DIR  ?= build-tsan
FUZZ_DIR  ?= build-fuzz
BUILD_TIME_DIR ?= build-time
# Seconds each fuzz target runs on its corpus.
FUZZ_SECONDS ?= 60
# Fuzz targets run side by side.
FUZZ_JOBS ?= 1
# The engine tests that run worker threads: progress workers, the LP run,
# forming, thinning, the shared pieces they report through, and the serial
# ports with their reader threads, and the rainfall passes on their worker.
TSAN_TESTS ?= PipeGrade*:Rainfall*:Progress*:*Worker*:*Thread*:Messenger*:SharedMem*:CalcMsg*:Prompt*:Settings*:SurfaceForming*:FormTri*:MinDistThinning*:*Lp*:*LP*:*Solver*:*Grading*:Queue*:Serial*:ReceiverLink*:HeightOutput*

.PHONY: all deps configure build run test bench bench-compare test-asan test-tsan fuzz check-layers check-format build-time clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@mkdir -p $(BUILD_DIR)/run && cp -n samples/field.csv samples/field.format $(BUILD_DIR)/run/
	$(BUILD_DIR)/brantlow -i $(BUILD_DIR)/run/field.csv

test: build
	@tools/check-layers.py
	@tools/check-format.sh
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS)

check-layers:
	@tools/check-layers.py

check-format:
	@tools/check-format.sh

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b; done

# The speed table: each figure beside its reference from one run; BENCH_PROGRAMS
# (e.g. "contours lp_solvers") limits it to those programs' rows.
bench-compare: build
	@tools/bench-compare.py $(BUILD_DIR) $(BENCH_PROGRAMS)

test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRANTLOW_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target engine_tests ui_tests
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANTLOW_TSAN=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target engine_tests
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan.supp" \
	  $(TSAN_DIR)/engine_tests --gtest_filter='$(TSAN_TESTS)'

# libFuzzer targets (fuzz/fuzz_*.cpp), built with clang in their own folder and
# run FUZZ_SECONDS each on a copy of their corpus; not part of `make test`.
fuzz:
	@tools/install-deps.sh fuzz
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRANTLOW_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@FUZZ_JOBS=$(FUZZ_JOBS) tools/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# A cold build of everything `make test` builds, without the compiler cache, in
# its own folder: its wall and CPU time and its ten slowest steps.
build-time: deps
	@CMAKE_FLAGS="$(CMAKE_FLAGS)" tools/build-time.sh $(BUILD_TIME_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(BUILD_TIME_DIR)
