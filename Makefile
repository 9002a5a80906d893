# Kaltemor: make run | make test | make bench | make fuzz | make test-sanitize
BUILD ?= build
JOBS ?= 2
# Extra cmake settings, e.g. CMAKE_ARGS=-DKALTEMOR_WERROR=ON (as CI does).
CMAKE_ARGS ?=

.PHONY: deps build run test test-sanitize bench fuzz clean

deps:
	@tools/install-deps.sh build

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/Kaltemor

test:
	@tools/install-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

test-sanitize:
	@tools/install-deps.sh build test
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKALTEMOR_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j$(JOBS)

bench:
	@tools/install-deps.sh build test bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)
	bench/run $(BUILD)

fuzz:
	@tools/install-deps.sh build test fuzz
	fuzz/run $${FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
