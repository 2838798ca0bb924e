# Front-of-house suite: `make check` builds everything and runs every test;
# `make demo` runs the suite on its embedded defaults. Both install the Debian
# packages they need first.

BUILD    ?= build
JOBS     ?= $(shell nproc)
WERROR   ?= OFF
CMAKE_ARGS ?=

PACKAGES := build-essential cmake pkg-config python3 \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev qt6-base-dev-tools libgl-dev \
            libsqlite3-dev libcrypt-dev libcurl4-openssl-dev \
            xvfb xauth fonts-wqy-microhei python3-pyftpdlib clang-format \
            xdotool

.PHONY: all deps configure build check demo format clean

all: build

deps:
	@scripts/install-packages.sh $(PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) -DFOH_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	scripts/demo.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-tsan
