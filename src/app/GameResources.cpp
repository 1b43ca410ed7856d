/*
 * Fetches a named texture from the render device; an empty handle when the device or name is
 * missing.
 */
#include "app/GameResources.h"

#include "engine/RenderDevice.h"
#include "engine/Texture.h"

CSharedPtr<CTexture> GameTexture(const CSharedPtr<CRenderDevice>& device, const char* name) {
    if (device.IsNull() || !name)
        return CSharedPtr<CTexture>();
    return device->GetTexture(name);
}
