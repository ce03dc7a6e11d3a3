// A library that the broken platform plug-in needs and that is not where the loader looks.
int velmAbsentDependency() { return 1; }
