/*
 * Keeps an unlocked, non-owning pointer to the current registry; a non-null registry replaces
 * whatever was set.
 */
#include "platform/core/services.h"

namespace {
CServiceRegistry* g_appServices = nullptr;
}

CServiceRegistry* g_AppServices() { return g_appServices; }

void g_SetAppServices(CServiceRegistry* services, CServiceRegistry* expected)
{
    if (services || !expected || g_appServices == expected)
        g_appServices = services;
}
