#pragma once
// An IPv4 address edit of four number fields, as an address control behaves: a part never shows
// leading zeros, "." or a third digit goes on to the next part, so an address is typed in one go.
// A part typed beyond 255 is refused at that key, naming the field, and the part shows again what
// it held before the typing began (its owners store each key, so "300" would otherwise leave 30
// stored, or 255 where the address is read clamped).
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

// A number field that never shows leading zeros while it is typed into ("0" then "1" is "1").
void g_DropLeadingZeros(QLineEdit* field);
// The four parts of an address typed in one go: "." and a third digit move to the next part.
void g_ChainAddressParts(const std::array<QLineEdit*, 4>& parts);

class CIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);
    // Blank fields read as 0.
    std::array<std::uint8_t, 4> Address() const;
    void SetAddress(const std::array<std::uint8_t, 4>& a);
    QLineEdit* Field(int i) const { return m_fields[size_t(i)]; }
    // The label the refusal of a part names ("子网掩码：").
    void SetFieldName(const QString& label) { m_label = label; }

signals:
    void Edited();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PartTyped(int i);

    std::array<QLineEdit*, 4> m_fields{};
    std::array<QString, 4> m_before{};
    QString m_label;
};
