// Each function and datum holds a constant of its own, which the test looks
// for in the linked program.
extern "C" {
// Called only by a function nothing calls: a static function's section.
static __attribute__((noinline)) int unusedHelper(int x) { return x * 0x3BADC0DE; }
__attribute__((noinline)) int unusedFunction(int x) { return unusedHelper(x) ^ 0x2BADC0DE; }
__attribute__((noinline)) int usedFunction(int x) { return x ^ 0x1BADC0DE; }
int unusedData[] = {0x4BADC0DE, 1};
extern const int unusedConstants[] = {0x5BADC0DE, 2};
int usedData[] = {0x6BADC0DE, 3};
}

int main(int argc, char**) { return usedFunction(argc) + usedData[argc & 1]; }
