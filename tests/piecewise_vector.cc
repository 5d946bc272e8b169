// A vector operation that no target carries out in vector registers: the
// compiler's report must name it, or the build's check of the real loops
// proves nothing.
using bytes = unsigned char __attribute__((vector_size(16)));

bytes divide(bytes a, bytes b) { return a / b; }
