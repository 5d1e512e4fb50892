# Moraine: the user's two commands (make run, make test) and the benchmarks (make bench).
# make test runs the bounded fuzz pass first, so CTest's summary is the last thing it prints.
.PHONY: run test bench

JOBS ?= $(shell nproc)

run:
	./scripts/install-deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORAINE_TESTS=OFF
	cmake --build build/release --target moraine -j $(JOBS)
	./scripts/start build/release/src/app/moraine

test:
	./scripts/install-deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORAINE_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)
	./scripts/run-fuzz build/fuzz
	./scripts/run-tests build/asan

bench:
	./scripts/install-deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORAINE_BENCH=ON -DMORAINE_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	./scripts/run-bench build/bench
