# The two commands of the project. Each first installs what is missing.
#   make demo   builds everything and runs the module in the stand-in host (vantor.exe) under Wine
#   make test   builds everything and runs every test (Windows tests under Wine, native tests with sanitizers)
.PHONY: demo test build bench fuzz fuzz-long soak pictures release clean mutants
demo:
	@scripts/setup.sh
	@scripts/build.sh
	@scripts/demo.sh
test:
	@scripts/setup.sh
	@scripts/test.sh --build
bench:
	@scripts/setup.sh
	@scripts/build.sh
	@scripts/bench.sh
fuzz:
	@scripts/setup.sh
	@scripts/build.sh
	@scripts/fuzz.sh
fuzz-long:
	@scripts/setup.sh
	@scripts/build.sh
	@FUZZ_RUNS=$${FUZZ_RUNS:-10000000} scripts/fuzz.sh
soak:
	@scripts/setup.sh
	@scripts/build.sh
	@scripts/soak.sh
# Faults planted one at a time in the lines changed since BASE (default HEAD~1) or in every line of
# FILES; EVERY=N plants one in every N lines, SAMPLE=N plants N of them, SEED=S repeats a run,
# AFTER=PATH:LINE goes on with a run of that seed after the line where it stopped. Writes
# build/mutants/report.md.
mutants:
	@scripts/setup.sh
	@scripts/build.sh
	@scripts/mutants.py --base "$(BASE)" --files $(FILES) --every "$(EVERY)" --sample "$(SAMPLE)" --seed "$(SEED)" --after "$(AFTER)"
pictures:
	@KIV_PICTURES=1 scripts/setup.sh
	@scripts/build.sh
	@scripts/pictures.sh
# The pilot's download: build/windows-x86/release/Kiv_Weather-<version>.zip (built with everything else).
release:
	@scripts/setup.sh
	@scripts/build.sh
	@ls -l build/windows-x86/release/*.zip
build:
	@scripts/setup.sh
	@scripts/build.sh
# Everything built goes; Wine's 32-bit DLLs (build/wine32, a 95 MB download) stay.
clean:
	@if [ -d build ]; then find build -mindepth 1 -maxdepth 1 ! -name wine32 -exec rm -rf {} +; fi
