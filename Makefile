# The front door: installs what is missing, then drives the CMake presets.
#   make        build every module into dist/, and its preview into dist/preview/
#   make test   build, then run every test under Wine
#   make dist   build, then pack the modules, previews and a README into dist/panel-gauges.zip
.PHONY: all deps configure test dist clean

all: configure
	cmake --build --preset gauges
	@echo "modules built in dist/:" && ls dist/*.gau

deps:
	@scripts/install-deps

configure: deps
	@test -f build/build.ninja || cmake --preset gauges

test: all
	ctest --preset gauges

dist: all
	cmake --build --preset gauges --target gauge_package

clean:
	rm -rf build dist
