// The DllMain of a cross-built DLL that defines none (Base.dll): it accepts every notification.
extern "C" int __stdcall DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) {
  return 1;
}
