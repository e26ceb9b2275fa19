# Shortcuts around CMake; `cmake -S . -B build && cmake --build build` works on its own.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
EXAMPLE := examples/orders.sql
EXAMPLE_OUTPUT := $(BUILD_DIR)/orders.converted.sql

# Make's "Entering directory" lines say nothing here: the sub-makes CMake
# runs all work in the build folder.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-run configure configure-program program build run window test test-linux windows test-windows package-windows bench test-sanitize fuzz install uninstall package clean

all: program

# What the program needs to build and run (make run), and what the tests need
# besides (make test): scripts/install-deps.sh.
deps-run:
	@sh scripts/install-deps.sh run

deps:
	@sh scripts/install-deps.sh test

# The program and its window module alone. A new build folder is set up
# without the tests and benchmarks; one that has them (make test) keeps them.
configure-program: deps-run
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DIBCONV_BENCHMARKS=OFF >/dev/null; \
	fi

# Its log is shown only when the build fails, whole, with the compiler's
# errors; a build that succeeds says one line.
program: configure-program
	@echo "Building ibconv and its window in $(BUILD_DIR)/"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ibconv ibconv_window_program >$(BUILD_DIR)/program-build.log 2>&1 || \
	  { cat $(BUILD_DIR)/program-build.log >&2; echo "make: the build failed; its log: $(BUILD_DIR)/program-build.log" >&2; exit 1; }

# Everything: the program, its tests and the benchmark tools.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DIBCONV_BENCHMARKS=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# make run                      converts the bundled example and shows the changes
# make run SCRIPT=a.sql         converts a.sql in place
# make run SCRIPT=a.sql OUTPUT=b.sql
# make run SCRIPTS="a.sql b.sql"  converts each in place (ibconv -i)
run: program
ifdef SCRIPTS
	$(BUILD_DIR)/ibconv -i -- $(SCRIPTS)
else ifdef SCRIPT
	$(BUILD_DIR)/ibconv -- "$(SCRIPT)" $(if $(OUTPUT),"$(OUTPUT)")
else
	$(BUILD_DIR)/ibconv $(EXAMPLE) $(EXAMPLE_OUTPUT)
	@echo "Converted $(EXAMPLE) into $(EXAMPLE_OUTPUT); the lines that changed:"
	@diff --strip-trailing-cr $(EXAMPLE) $(EXAMPLE_OUTPUT) || true
endif

# make window                   opens the window (needs a display)
window: program
	$(BUILD_DIR)/ibconv

# make test                     the Linux tests, then the Windows ones under Wine
# make test-linux               the Linux tests alone (no mingw-w64 or Wine needed)
test: test-linux test-windows

test-linux: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# make windows                  cross-builds build-windows/ibconv.exe and its tests (mingw-w64)
# make test-windows             runs them under Wine, in a Wine prefix of the build's own
WINDOWS_BUILD_DIR ?= build-windows
WINE := /usr/lib/wine/wine64
# No Mono or Gecko for the new prefix: console programs need neither.
WINE_ENV = WINEPREFIX="$(CURDIR)/$(WINDOWS_BUILD_DIR)/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows:
	@sh scripts/install-deps.sh windows
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The tests run on a private X display (tests/wine_session.sh: Xvfb), where
# the window's own tests drive it (dropping files on it with the Linux
# build's drag_source, when make test-linux has built it); the prefix is made (about 8 s the first
# time) before they start side by side; the Wine server is then left to end
# by itself, and waited for, and the display stopped.
test-windows: windows
	cd $(WINDOWS_BUILD_DIR) && $(WINE_ENV) IBCONV_DRAG_SOURCE="$(CURDIR)/$(BUILD_DIR)/drag_source" \
	  sh $(CURDIR)/tests/wine_session.sh ctest --output-on-failure -j $(JOBS)

# make package-windows          build-windows/ibconv-VERSION-windows-x86_64.zip:
#                               ibconv.exe, README.txt for Windows users
#                               (packaging/README-windows.txt.in) and LICENSE.txt
package-windows: windows
	cd $(WINDOWS_BUILD_DIR) && rm -f ibconv-*-windows-x86_64.zip && \
	  version=$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt) && \
	  zip -q -j -X ibconv-$$version-windows-x86_64.zip ibconv.exe README.txt LICENSE.txt && \
	  zip -sf ibconv-$$version-windows-x86_64.zip

# make bench                    the micro-benchmarks (the conversion's, then the SQL
#                               reader's against memcpy), then ibconv against cat, sed
#                               and perl on generated scripts, and each speed target
#                               as a ratio to its anchor (some minutes; as root the
#                               scripts go on a tmpfs of about 1.2 GB that it mounts
#                               under the build folder, else about as much is needed
#                               free there)
bench: build
	$(BUILD_DIR)/conversion_benchmark
	$(BUILD_DIR)/sql_reader_benchmark
	bash bench/compare.sh $(BUILD_DIR)

# make install                  into /usr/local (as root)
# make install PREFIX=~/.local  for one user; DESTDIR=... stages a package
# make uninstall [PREFIX=...]   removes what make install put there, by the
#                               list it keeps in the build folder
install: program
	@sh scripts/install.sh install cmake $(BUILD_DIR) "$(PREFIX)"

uninstall:
	@sh scripts/install.sh uninstall cmake $(BUILD_DIR) "$(PREFIX)"

# make package                  build/ibconv_VERSION-1_ARCH.deb (packaging/make-deb.sh);
#                               install it with apt-get install ./build/ibconv_*.deb
package: program
	cmake --build $(BUILD_DIR) --target deb

# The whole test suite built and run under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own.
SANITIZE_BUILD_DIR ?= build-sanitize
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIBCONV_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/qt_leaks.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# make fuzz                   runs each libFuzzer target for FUZZ_SECONDS (clang)
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 180
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DIBCONV_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers
	sh fuzz/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR) $(WINDOWS_BUILD_DIR)
