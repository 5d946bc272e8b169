# A WASI program is one WebAssembly module, with everything it needs linked in.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
