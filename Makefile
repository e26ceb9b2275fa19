# Shortcuts around CMake; `cmake -S . -B build && cmake --build build` works on its own.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
EXAMPLE := examples/orders.sql
EXAMPLE_OUTPUT := $(BUILD_DIR)/orders.converted.sql

.PHONY: all deps configure build run window test bench install clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# make run                      converts the bundled example and shows the changes
# make run SCRIPT=a.sql         converts a.sql in place
# make run SCRIPT=a.sql OUTPUT=b.sql
run: build
ifdef SCRIPT
	$(BUILD_DIR)/ibconv "$(SCRIPT)" $(if $(OUTPUT),"$(OUTPUT)")
else
	$(BUILD_DIR)/ibconv $(EXAMPLE) $(EXAMPLE_OUTPUT)
	@echo "Converted $(EXAMPLE) into $(EXAMPLE_OUTPUT); the lines that changed:"
	@diff --strip-trailing-cr $(EXAMPLE) $(EXAMPLE_OUTPUT) || true
endif

# make window                   opens the window (needs a display)
window: build
	$(BUILD_DIR)/ibconv

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# make bench                    the micro-benchmarks, then ibconv against cat, sed
#                               and perl on generated scripts (some minutes; needs
#                               about 2 GB free under the build folder)
bench: build
	$(BUILD_DIR)/conversion_benchmark
	bash bench/compare.sh $(BUILD_DIR)

# make install                  into /usr/local (as root)
# make install PREFIX=~/.local  for one user; DESTDIR=... stages a package
install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix "$(PREFIX)")

clean:
	rm -rf $(BUILD_DIR)
