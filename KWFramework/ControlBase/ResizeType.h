#pragma once

// How a part covers a rectangle of another size; the application description
// names them "stretch", "tile" and "center". The skin model and the
// renderers share the one enumeration.
#include "KWFramework/Renderer/ResizeType.h"
