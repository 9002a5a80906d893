# Kaltemor: make run | make test | make bench | make fuzz | make test-sanitize
#           make install [PREFIX=/usr/local] | make uninstall | make deb
BUILD ?= build
JOBS ?= 2
PREFIX ?= /usr/local
# Extra cmake settings, e.g. CMAKE_ARGS=-DKALTEMOR_WERROR=ON (as CI does).
CMAKE_ARGS ?=

.PHONY: deps build run test test-sanitize bench fuzz install uninstall deb clean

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

# The installed copy keeps its settings in ~/.config/Kaltemor/Env/. The list
# of installed files is kept apart: tests and `make deb` install elsewhere
# and rewrite CMake's own install_manifest.txt.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@[ -f $(BUILD)/installed-files.txt ] || { echo "uninstall: no $(BUILD)/installed-files.txt (nothing installed from this build)"; exit 1; }
	xargs -d '\n' rm -fv -- < $(BUILD)/installed-files.txt
	rm -f $(BUILD)/installed-files.txt

# kaltemor_<version>_<arch>.deb in this folder.
deb: build
	@tools/install-deps.sh build package
	cpack --config $(BUILD)/CPackConfig.cmake -G DEB -B $(BUILD)/deb
	cp $(BUILD)/deb/kaltemor_*.deb .

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
