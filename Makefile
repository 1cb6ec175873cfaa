# The two commands a newcomer needs: `make run` and `make test`. See README.md.
RELEASE := build/release
TEST    := build/test
TSAN    := build/tsan
FUZZ    := build/fuzz
CMAKE_GEN := -G Ninja

.PHONY: run build test deps bench fuzz screenshot package clean

deps:
	scripts/install-deps.sh build

build: deps
	cmake -S . -B $(RELEASE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF
	cmake --build $(RELEASE)

run: build
	$(RELEASE)/bin/tessarine

# The Debian package of a release build, in $(RELEASE) (tessarine_VERSION-REVISION_ARCH.deb), the
# only one there: `lintian $(RELEASE)/tessarine_*.deb` checks it and no older one.
package: build
	rm -f $(RELEASE)/tessarine_*.deb
	cmake --build $(RELEASE) --target package

# Then the thread build: the archiver libraries and their tests of parallel members with
# ThreadSanitizer.
test: deps
	cmake -S . -B $(TEST) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON -DTESSARINE_WERROR=ON
	cmake --build $(TEST)
	cd $(TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
	cmake -S . -B $(TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_TSAN=ON -DTESSARINE_WERROR=ON
	cmake --build $(TSAN)
	cd $(TSAN) && ctest --output-on-failure -j2

bench: deps
	scripts/install-deps.sh bench
	cmake -S . -B $(RELEASE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF
	cmake --build $(RELEASE)
	bench/run-all.sh $(RELEASE)

# Each fuzz-NAME runs FUZZ_SECONDS, seeded with the committed fixtures of tests/archivers/NAME
# (fuzz-threads, which tests all three formats, with all of them; the worker protocol's and the
# reports' targets start from nothing);
# what it finds goes to $(FUZZ)/corpus/NAME, crashes to $(FUZZ)/.
FUZZ_SECONDS ?= 60
fuzz: deps
	scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_FUZZ=ON -DTESSARINE_TESTS=OFF
	cmake --build $(FUZZ)
	for f in $(FUZZ)/bin/fuzz-*; do \
	  name=$${f##*/fuzz-}; mkdir -p $(FUZZ)/corpus/$$name; \
	  seeds=tests/archivers/$$name; [ $$name = threads ] && seeds=tests/archivers; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus/$$name \
	    $$(find $$seeds -type d -name fixtures 2>/dev/null) || exit 1; \
	done

screenshot: deps
	cmake -S . -B $(TEST) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSARINE_SANITIZE=ON -DTESSARINE_WERROR=ON
	cmake --build $(TEST)
	cd $(TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R Screenshot
	@echo "screenshots: $(TEST)/screenshots/"

clean:
	rm -rf build
