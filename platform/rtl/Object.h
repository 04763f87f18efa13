// Stands for the runtime's TObject: the root of objects that a string list or a component can
// hold by pointer. Only a virtual destructor; C++ RTTI answers the class questions.
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};
