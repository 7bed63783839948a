/* Tallowmere skin: a calm blue-grey look for the main window.
   The window, the frames and the option buttons keep the button-face colour that
   start-up gives them; this sheet draws the buttons, the list, the text box and the
   progress bar. Fonts come from the window. */

QPushButton {
    color: #1f3b57;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fbfcfe, stop: 1 #e1e8f1);
    border: 1px solid #9fb3c8;
    border-radius: 6px;
    padding: 1px 8px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f1f7fe, stop: 1 #d2e3f5);
    border-color: #5b8fc7;
}
QPushButton:pressed {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #c3d7ee, stop: 1 #d9e6f4);
    border-color: #3d6fa8;
    padding-top: 2px;
    padding-bottom: 0px;
}
QPushButton:focus {
    border: 2px solid #2f6fd0;
    padding: 0px 7px;
}
QPushButton:disabled {
    color: #98a4b0;
    background-color: #eef1f4;
    border-color: #c8d0d8;
}

/* The browse button is narrow: no side padding. */
QPushButton#PushButton4 {
    padding: 0px;
    border-radius: 4px;
}

/* "Start Converting" is the main action. */
QPushButton#PushButton2 {
    color: #ffffff;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #4f8de0, stop: 1 #2f66b8);
    border-color: #285a9e;
}
QPushButton#PushButton2:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #659ce8, stop: 1 #3a74c6);
    border-color: #1f4f8f;
}
QPushButton#PushButton2:focus {
    border: 2px solid #f3b23a;
}
QPushButton#PushButton2:pressed {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #285a9e, stop: 1 #3a6fb8);
}

QTreeView#ListView1 {
    color: #1a2733;
    background-color: #ffffff;
    border: 1px solid #9fb3c8;
    border-radius: 4px;
    selection-color: #ffffff;
    selection-background-color: #3d7bd5;
}
QTreeView#ListView1:focus {
    border: 2px solid #2f6fd0;
}
/* The header's empty part, right of the column, matches the column's bottom shade. */
QTreeView#ListView1 QHeaderView {
    background-color: #e6ecf2;
    border: none;
    border-bottom: 1px solid #c3d0de;
}
QTreeView#ListView1 QHeaderView::section {
    color: #1f3b57;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f6f8fb, stop: 1 #e4eaf1);
    border: none;
    border-right: 1px solid #c3d0de;
    border-bottom: 1px solid #c3d0de;
    padding: 2px 6px;
}

QGroupBox#Frame5 {
    color: #2a5a9e;
    border: 1px solid #b4c3d3;
    border-radius: 6px;
    margin-top: 7px;
}
QGroupBox#Frame5::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0px 4px;
}

QFrame#Frame3 {
    border: 1px solid #c8d4e1;
    border-radius: 4px;
}

QRadioButton {
    color: #1f3b57;
    spacing: 6px;
}
QRadioButton::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid #7f97b2;
    border-radius: 7px;
    background-color: #ffffff;
}
QRadioButton::indicator:hover {
    border-color: #3d7bd5;
}
QRadioButton::indicator:checked {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 #3d7bd5, stop: 0.5 #3d7bd5, stop: 0.6 #ffffff, stop: 1 #ffffff);
}

QLineEdit#Text1 {
    color: #1a2733;
    background-color: #ffffff;
    border: 1px solid #9fb3c8;
    border-radius: 4px;
    padding: 0px 4px;
    selection-color: #ffffff;
    selection-background-color: #3d7bd5;
}
QLineEdit#Text1:focus {
    border: 2px solid #2f6fd0;
    padding: 0px 3px;
}
QLineEdit#Text1:disabled {
    color: #8a949e;
    background-color: #f4f6f8;
    border-color: #d0d7de;
}

QProgressBar#ProgressBar1 {
    color: #1f3b57;
    background-color: #ffffff;
    border: 1px solid #9fb3c8;
    border-radius: 6px;
    text-align: center;
}
QProgressBar#ProgressBar1::chunk {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #a9e0d6, stop: 1 #62bfb0);
    border-radius: 5px;
}

QToolTip {
    color: #2b2b2b;
    background-color: #fffbe8;
    border: 1px solid #d8c98c;
    padding: 3px;
}
