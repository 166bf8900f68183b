// A small program that the tests sign (or leave unsigned) for the false-alarm judge.
int main() { return 0; }
