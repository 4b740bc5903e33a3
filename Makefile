# The front door: installs what is missing, then drives the CMake presets.
#   make        build every module into dist/, and its preview into dist/preview/
#   make test   build, then run every test under Wine but the real flight (make test-flightgear)
#   make dist   build, then pack the modules, previews and a README into dist/panel-gauges.zip
#   make fly    build, then fly the panel on FlightGear (scripts/fly; FLY="--scene" passes options)
#   make test-flightgear  build, then the test that flies FlightGear itself (about 2 minutes)
# Each step's full output is shown when it fails, or always with VERBOSE=1.
.PHONY: all deps configure test test-flightgear fly dist clean

all: configure
	@echo "building the modules, gaugehost and the previews (output in build/logs/build.log; VERBOSE=1 shows it)"
	@scripts/quietly build/logs/build.log cmake --build --preset gauges
	@echo "built in dist/:" $$(cd dist && ls *.gau) "and their previews in dist/preview/"

deps:
	@scripts/install-deps

configure: deps
	@test -f build/build.ninja || scripts/quietly build/logs/configure.log cmake --preset gauges

# As many tests at once as there are cores: most of a test's time is spent
# waiting on Wine's server and the browser, not on a core of its own.
test_jobs := $(shell nproc 2>/dev/null || echo 2)

test: all
	ctest --preset gauges -j $(test_jobs)

# The real flight is left out of make test: it takes FlightGear two minutes.
test-flightgear: all
	ctest --preset flightgear

fly: all
	@scripts/fly $(FLY)

dist: all
	@scripts/quietly build/logs/dist.log cmake --build --preset gauges --target gauge_package
	@echo "packed dist/panel-gauges.zip"

clean:
	rm -rf build dist
