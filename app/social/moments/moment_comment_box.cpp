#include "app/social/moments/moment_comment_box.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moments_controller.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>

namespace {

// The send control of the comment input: an icon, or a ring while sending.
class SendControl : public QAbstractButton
{
public:
    explicit SendControl(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("moment-comment-send"));
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setToolTip(AppStrings::s(QStringLiteral("common.send")));
    }
    bool busy = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (busy) {
            AppSpinner::paintRing(p, QRectF(8, 8, 16, 16), 0, ThemeLook::color(&AppTheme::textSecondary), 2);
            return;
        }
        AppIcons::paintNamed(p, QRectF(7, 7, 18, 18), QStringLiteral("send"), ThemeLook::color(&AppTheme::momentLink));
    }
};

QString replyPlaceholder(const std::optional<MomentComment> &replyTo)
{
    return replyTo ? AppStrings::f(QStringLiteral("moments.replyTo"), {{QStringLiteral("name"), replyTo->nickname}})
                   : AppStrings::s(QStringLiteral("moments.comment"));
}

} // namespace

MomentCommentBox::MomentCommentBox(MomentsController *controller, QWidget *host, QWidget *context)
    : QObject(context), m_controller(controller), m_context(context)
{
    m_input = new QLineEdit(host);
    m_input->setObjectName(QStringLiteral("moment-comment-input"));
    m_input->setFont(ThemeLook::font(13));
    m_input->hide();
    m_send = new SendControl(host);
    m_send->hide();
    connect(m_input, &QLineEdit::returnPressed, this, [this] { send(); });
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
}

void MomentCommentBox::restyle()
{
    m_input->setFont(ThemeLook::font(13));
    m_input->setPlaceholderText(replyPlaceholder(m_replyTo));
}

void MomentCommentBox::place(std::optional<QRect> box)
{
    if (!m_post || !box) {
        m_input->hide();
        m_send->hide();
        return;
    }
    m_input->setGeometry(box->left(), box->top(), box->width() - 40, box->height());
    m_send->move(box->right() - 31, box->top());
    m_input->show();
    m_send->show();
}

void MomentCommentBox::close()
{
    m_post.reset();
    m_replyTo.reset();
    m_input->clear();
    m_input->hide();
    m_send->hide();
    emit changed();
}

void MomentCommentBox::open()
{
    m_input->setPlaceholderText(replyPlaceholder(m_replyTo));
    emit changed();
    m_input->setFocus();
}

void MomentCommentBox::toggle(const MomentPostPtr &post)
{
    if (m_post == post) {
        close();
        return;
    }
    m_post = post;
    m_replyTo.reset();
    m_input->clear();
    open();
}

void MomentCommentBox::startReply(const MomentPostPtr &post, const MomentComment &comment)
{
    if (m_post != post) {
        m_post = post;
        m_input->clear();
    }
    m_replyTo = comment;
    open();
}

void MomentCommentBox::setBusy(bool busy)
{
    m_sending = busy;
    static_cast<SendControl *>(m_send)->busy = busy;
    m_send->update();
}

QCoro::Task<void> MomentCommentBox::send()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending || !m_post || !m_controller)
        co_return;
    setBusy(true);
    QPointer<MomentCommentBox> guard(this);
    const MomentPostPtr post = m_post;
    const MomentsResult<std::optional<MomentComment>> made = co_await m_controller->addComment(post, text, m_replyTo);
    if (!guard)
        co_return;
    if (made.ok() && *made) {
        if (m_post == post)
            close();
    } else if (!made.ok()) {
        AppSnackBar::show(m_context, made.error().message);
    }
    setBusy(false);
}
