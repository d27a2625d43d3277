// One include of another library's header, named by the build: it builds
// where the library may see that header, and fails where it climbs a layer.
#include LAYER_HEADER
