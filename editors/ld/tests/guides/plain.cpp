// A shared library without plug-in metadata: not a guide, never loaded by the scan.
extern "C" __attribute__((visibility("default"))) int PlainLibraryValue()
{
    return 1;
}
