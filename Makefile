# Front-of-house suite: `make check` builds everything and runs every test;
# `make demo` runs the suite on its embedded defaults. Both install the Debian
# packages they need first.
#
#   make check SANITIZE=address   the same under AddressSanitizer + UBSan (in build-address)
#   make check SANITIZE=thread    the same under ThreadSanitizer (in build-thread)
#   make check BUILD_TYPE=Debug   another CMake build type (RelWithDebInfo by default)

SANITIZE ?=
BUILD    ?= $(if $(SANITIZE),build-$(SANITIZE),build)
JOBS     ?= $(shell nproc)
WERROR   ?= OFF
BUILD_TYPE ?=
CMAKE_ARGS ?=

ifeq ($(SANITIZE),address)
  SANITIZE_ARGS := -DFOH_SANITIZE=ON
else ifeq ($(SANITIZE),thread)
  SANITIZE_ARGS := -DFOH_TSAN=ON
else ifneq ($(SANITIZE),)
  $(error SANITIZE must be address or thread)
endif

PACKAGES := build-essential cmake pkg-config python3 \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev \
            libsqlite3-dev libcrypt-dev libcurl4-openssl-dev \
            xvfb xauth fonts-wqy-microhei fonts-liberation2 python3-pyftpdlib clang-format \
            xdotool icewm libxcb1-dev postgresql libpq-dev openssl \
            dbus-daemon at-spi2-core python3-dbus

.PHONY: all deps configure build check demo format clean

all: build

deps:
	@scripts/install-packages.sh $(PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) -DFOH_WERROR=$(WERROR) $(SANITIZE_ARGS) \
	  $(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	scripts/demo.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-address build-thread build-tsan
