#pragma once
// An editable combo box that runs a handler each time before its list opens.
#include <QComboBox>
#include <functional>

class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};
