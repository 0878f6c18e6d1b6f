// SPDX-License-Identifier: Apache-2.0
// Root of the objects that travel with view updates and are deleted by their
// receiver through a virtual destructor.
#pragma once

class CObject
{
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
