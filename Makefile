# The front door. CMake presets do the building; each target installs what it lacks.

COMMON_PACKAGES := g++ cmake ninja-build ccache pkg-config ca-certificates nlohmann-json3-dev libtomlplusplus-dev \
	libfmt-dev
LINUX_PACKAGES := $(COMMON_PACKAGES) mold libcurl4-openssl-dev libssl-dev libexpat1-dev libzip-dev libbrotli-dev \
	libutf8proc-dev libgtest-dev libgmock-dev libbenchmark-dev libgtk-3-dev libwebkit2gtk-4.1-dev
WINDOWS_PACKAGES := $(COMMON_PACKAGES) g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev perl googletest
RUN_PACKAGES := fonts-noto-cjk
TEST_PACKAGES := $(RUN_PACKAGES) iproute2 xvfb xdotool openbox minisign openssl chromium
WINE_PACKAGES := wine wine64
LINT_PACKAGES := clang-format-19 shellcheck python3

SOURCES = $(shell find src tests -name '*.cpp' -o -name '*.h')
CTEST := ctest --parallel $(shell nproc) --preset

.PHONY: run build windows test test-windows test-sanitize bench fuzz lint format \
	configure-linux configure-sanitize configure-windows

build: configure-linux
	cmake --build --preset linux --target programs

windows: configure-windows
	cmake --build --preset windows --target programs

# `make run PROFILE=dir` keeps the program out of the real home folder.
run: build
	@scripts/install-packages $(RUN_PACKAGES)
	$(if $(PROFILE),scripts/in-profile "$(PROFILE)") build/linux/helmwise

test: configure-linux
	@scripts/install-packages $(TEST_PACKAGES)
	cmake --build --preset linux
	$(CTEST) linux

test-windows: configure-windows
	@scripts/install-packages $(TEST_PACKAGES) $(WINE_PACKAGES)
	cmake --build --preset windows
	$(CTEST) windows

test-sanitize: configure-sanitize
	@scripts/install-packages $(TEST_PACKAGES)
	cmake --build --preset sanitize
	$(CTEST) sanitize

# `make bench EARLIER=…/tests/bin/hasty_twin` times the start of an earlier build beside this one's.
bench: configure-linux windows
	@scripts/install-packages $(TEST_PACKAGES) curl openssl unzip
	cmake --build --preset linux --target bench
	tests/sandbox build/linux/tests/bin/bench build/windows/helmwise.exe $(EARLIER)

# `make fuzz FUZZ_SECONDS=600` for a longer run.
FUZZ_SECONDS := 180
fuzz:
	@scripts/install-packages $(LINUX_PACKAGES) $(TEST_PACKAGES) clang-19 libclang-rt-19-dev
	cmake --preset fuzz --log-level=WARNING
	cmake --build build/fuzz --target fuzzer
	tests/fuzz/run $(FUZZ_SECONDS)

lint:
	@scripts/install-packages $(LINT_PACKAGES)
	@clang-format-19 --dry-run --Werror $(SOURCES)
	shellcheck $$(grep -rlI '^#!/usr/bin/env bash' .ci scripts tests)
	scripts/check-layers
	@scripts/page-packages
	npm --prefix page run --silent check

format:
	@scripts/install-packages $(LINT_PACKAGES)
	@clang-format-19 -i $(SOURCES)
	@scripts/page-packages
	@npm --prefix page run --silent format

configure-linux configure-sanitize: configure-%:
	@scripts/install-packages $(LINUX_PACKAGES)
	@scripts/page-packages
	cmake --preset $* --log-level=WARNING

configure-windows:
	@scripts/install-packages $(WINDOWS_PACKAGES)
	scripts/windows-libraries
	@scripts/page-packages
	cmake --preset windows --log-level=WARNING
