/*
 * Writes the given value straight into the Zip component's Unattended property.
 */
#include "tests/app/zipunattended.h"

#include "zipbridge/zipbridge.h"

namespace apptest {

void SetZipUnattended(TZipBridge* Zip, bool Value) { Zip->Unattended = Value; }

}  // namespace apptest
