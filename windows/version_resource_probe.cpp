// The version resource check's probe: a DLL that holds nothing but its version resource, rendered
// by cmake/QuorLongCnnVersionResource.cmake for a version whose three numbers all differ, so that
// the check sees any two of them swapped whatever the project's own version is.
//
// Rule: nothing links against it and nothing is installed from it; it only has to load.
int QuorLongCnnVersionResourceProbe() {
  return 0;
}
