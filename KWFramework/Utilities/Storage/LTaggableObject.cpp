/*
 * Defines the destructor out of line; destroying mTag releases the tag.
 */
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

namespace KW {

LTaggableObject::~LTaggableObject() = default;

} // namespace KW
