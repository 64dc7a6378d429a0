# Set-up commands for a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the game
#   make test   installs what is missing, builds everything and runs every test
#   make web    builds the browser build's site into build-web/ and serves it at http://127.0.0.1:8000/
#   make package  builds the Debian package build-package/boralmi_<version>_<arch>.deb;
#                 MAINTAINER='Name <address>' names its maintainer
#   make centre   installs what is missing, builds the site and boralmi-centre and starts it at
#                 http://127.0.0.1:8080/ with its data in centre-data/ (CENTRE_FLAGS for more options)
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PACKAGE_DIR ?= build-package

.PHONY: all build run test deps deps-desktop web web-build package bench bench-web deps-web centre bench-centre simulate clean

all: build

deps-desktop:
	@scripts/install-deps desktop

deps:
	@scripts/install-deps all

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps-desktop $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/boralmi

test: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	scripts/sanitized-tests
	scripts/fuzz-tests

web-build:
	@scripts/build-web

web:
	@scripts/build-web --serve 8000

# The program alone, without the tests, built with Debian's flags and packed by CPack.
package: deps-desktop
	JOBS=$(JOBS) scripts/build-package $(PACKAGE_DIR) $${MAINTAINER:+-DBORALMI_MAINTAINER="$$MAINTAINER"}

# Benchmarks and whole-process figures (not part of make test); see docs/PERFORMANCE.md.
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBORALMI_BENCH=ON -DBORALMI_BROWSER_TESTS=OFF
	cmake --build build-bench --target boralmi_bench boralmi -j $(JOBS)
	taskset -c 1 build-bench/boralmi_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	scripts/measure-process build-bench/boralmi
	scripts/build-web
	scripts/measure-web

# Model players of five abilities, ten games each, in both orders of levels: the share of right
# answers per game and the levels played (not part of make test); see docs/ADAPTIVE.md.
simulate: deps-desktop $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target boralmi_simulate -j $(JOBS)
	./$(BUILD_DIR)/boralmi_simulate

# Lighthouse, mobile and desktop presets, five loads each, and scripts/measure-web against
# the built site; prints the medians (not part of make test); see docs/PERFORMANCE.md.
bench-web: deps
	scripts/bench-web

# The care centre's server: the game's site at /, the worker's page at /centre/ (docs/CENTRE.md).
CENTRE_FLAGS ?=
deps-web:
	@scripts/install-deps web

centre: deps-web $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target boralmi-centre -j $(JOBS)
	scripts/build-web
	./$(BUILD_DIR)/boralmi-centre --listen 127.0.0.1:8080 --data centre-data --site build-web $(CENTRE_FLAGS)

# 30 simulated tablets against one centre on SQLite and on PostgreSQL, the databases' own insert
# rates, and the worker's page on a million answer rows (not part of make test); see docs/PERFORMANCE.md.
bench-centre: deps
	scripts/bench-centre

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_DIR) build-web build-wasm build-bench
