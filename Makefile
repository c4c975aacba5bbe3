# The two commands of the README: `make demo` and `make test`. Each installs what it needs first.
BUILD      ?= build
WIN32_DIR  := $(BUILD)/win32
HOST_DIR   := $(BUILD)/host
BENCH_DIR  := $(BUILD)/bench
JOBS       ?= $(shell nproc)
CTEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
STUB       := $(abspath $(WIN32_DIR)/src/zvsfx.exe)
UIDRIVER   := $(abspath $(WIN32_DIR)/tests/uidriver/uidriver.exe)

.PHONY: all deps win32 host test lint demo damage winver fuzz bench install format clean

all: win32 host

deps:
	@scripts/install-deps.sh

win32: deps
	cmake -S . -B $(WIN32_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DCMAKE_BUILD_TYPE=MinSizeRel
	cmake --build $(WIN32_DIR) -j $(JOBS)

host: deps win32
	cmake -S . -B $(HOST_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_FUZZ=ON \
	    -DZV_STUB=$(STUB) -DZV_UIDRIVER=$(UIDRIVER)
	cmake --build $(HOST_DIR) -j $(JOBS)

# Every test: unit (with ASan and UBSan), Win32 under Wine, end to end, GUI and a short fuzz run.
test: host
	cd $(HOST_DIR) && ctest -j $(CTEST_JOBS) --output-on-failure --timeout 900

# clang-tidy and cppcheck over src/ and tools/ in both builds (scripts/lint.py); make test runs it too,
# as the test lint.static.
lint: host
	scripts/lint.py --host $(HOST_DIR) --win32 $(WIN32_DIR) --jobs $(JOBS)

demo: host
	BUILD=$(BUILD) scripts/demo.sh

# The whole damage matrix (tests/damage): every damaged package in DAMAGE_JOBS Wine prefixes side by side.
DAMAGE_JOBS ?= 6
damage: host
	tests/damage/damage-matrix.sh --mode full --jobs $(DAMAGE_JOBS) --stub $(STUB) --uidriver $(UIDRIVER) \
	    --zvpack $(HOST_DIR)/tools/zvpack/zvpack --template $(abspath $(HOST_DIR))/wine-template \
	    --work $(HOST_DIR)/damage

# The silent end-to-end rows (ctest label silent) with Wine reporting each of WINE_VERSIONS.
WINE_VERSIONS ?= win98 winxp win10
winver: host
	@for v in $(WINE_VERSIONS); do echo "== $$v"; \
	    (cd $(HOST_DIR) && ZV_WINE_VERSION=$$v ctest -j $(CTEST_JOBS) -L silent --output-on-failure --timeout 900) \
	        || exit 1; done

# Long fuzzing: FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 600
fuzz: host
	scripts/fuzz-long.sh $(HOST_DIR) $(FUZZ_SECONDS)

bench: deps win32
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=Release -DZV_BENCH=ON -DZV_STUB=$(STUB)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	# The measuring build of the stub: its silent runs say where the time went, stage by stage.
	cmake -S . -B $(BUILD)/win32-timing -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DCMAKE_BUILD_TYPE=MinSizeRel -DZV_STAGE_TIMING=ON
	cmake --build $(BUILD)/win32-timing -j $(JOBS) --target zvsfx
	# Every comparison, printed at the end as one table (also $(BENCH_DIR)/bench-table.md).
	BUILD=$(BUILD) scripts/bench.sh $(BENCH_DIR) stub=$(STUB) stub-timed=$(abspath $(BUILD)/win32-timing/src/zvsfx.exe)

# zvpack, the stub, the man page and the bash completion under PREFIX, from a release build of zvpack.
PREFIX      ?= /usr/local
RELEASE_DIR := $(BUILD)/release
install: deps win32
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=Release -DZV_STUB=$(STUB)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target zvpack zvpack_docs
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
