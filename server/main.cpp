#include <cstdio>
int main() { std::fputs("ok\n.\n", stdout); return 0; }
