// A Windows program that does nothing: the start-up timer's baseline.
int main() { return 0; }
