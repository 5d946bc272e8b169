// A program that does nothing, linked as unshift is: what starting a
// process costs with the same kind of link.
int main() { return 0; }
