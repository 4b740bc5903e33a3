# The front door: installs what is missing, then drives the CMake presets.
#   make        build every module into dist/
#   make test   build, then run every test under Wine
.PHONY: all deps configure test clean

all: configure
	cmake --build --preset gauges
	@echo "modules built in dist/:" && ls dist/*.gau

deps:
	@scripts/install-deps

configure: deps
	@test -f build/build.ninja || cmake --preset gauges

test: all
	ctest --preset gauges

clean:
	rm -rf build dist
