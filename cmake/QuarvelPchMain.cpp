// Owner of the executables' precompiled header.
int main() { return 0; }
