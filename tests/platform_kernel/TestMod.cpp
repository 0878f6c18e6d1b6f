// A tiny shared library for the dynamic-loading tests.
extern "C" int PressletTestModAnswer()
{
    return 42;
}
