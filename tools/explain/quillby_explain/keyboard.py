"""The names of the keys of the keyboard that quillby-snap's Xvfb has (its standard US
keyboard): every keysym its keys give at every level, by the name XKeysymToString gives it,
as the toolkit reads them for its IsKeyDown hint. The explainer's tests compare the list with
that server's own keyboard, so the two cannot drift apart."""

NAMES = tuple(sorted("""
0 1 2 3 4 5 6 7 8 9 A Alt_L Alt_R B BackSpace Break C Cancel Caps_Lock Control_L Control_R D
Delete Down E End Escape F F1 F10 F11 F12 F2 F3 F4 F5 F6 F7 F8 F9 Find G H Hangul
Hangul_Hanja Help Henkan_Mode Hiragana Hiragana_Katakana Home Hyper_L I ISO_Left_Tab
ISO_Level3_Shift Insert J K KP_0 KP_1 KP_2 KP_3 KP_4 KP_5 KP_6 KP_7 KP_8 KP_9 KP_Add
KP_Begin KP_Decimal KP_Delete KP_Divide KP_Down KP_End KP_Enter KP_Equal KP_Home KP_Insert
KP_Left KP_Multiply KP_Next KP_Prior KP_Right KP_Subtract KP_Up Katakana L Left Linefeed M
Menu Meta_L Meta_R Mode_switch Muhenkan N Next Num_Lock O P Pause Print Prior Q R Redo
Return Right S Scroll_Lock Shift_L Shift_R SunFront SunProps Super_L Super_R Sys_Req T Tab U
Undo Up V W X XF86AudioForward XF86AudioLowerVolume XF86AudioMedia XF86AudioMicMute
XF86AudioMute XF86AudioNext XF86AudioPause XF86AudioPlay XF86AudioPreset XF86AudioPrev
XF86AudioRaiseVolume XF86AudioRecord XF86AudioRewind XF86AudioStop XF86Back XF86Battery
XF86Bluetooth XF86BrightnessAuto XF86Calculator XF86ClearGrab XF86Close XF86Copy XF86Cut
XF86DOS XF86Display XF86DisplayOff XF86Documents XF86Eject XF86Explorer XF86Favorites
XF86Finance XF86Forward XF86Game XF86Go XF86HomePage XF86KbdBrightnessDown
XF86KbdBrightnessUp XF86KbdLightOnOff XF86Launch1 XF86Launch2 XF86Launch3 XF86Launch4
XF86Launch5 XF86Launch6 XF86Launch7 XF86Launch8 XF86Launch9 XF86LaunchA XF86LaunchB XF86Mail
XF86MailForward XF86MenuKB XF86Messenger XF86MonBrightnessCycle XF86MonBrightnessDown
XF86MonBrightnessUp XF86MyComputer XF86New XF86Next_VMode XF86Open XF86Paste XF86Phone
XF86PowerOff XF86Prev_VMode XF86RFKill XF86Reload XF86Reply XF86RotateWindows XF86Save
XF86ScreenSaver XF86ScrollDown XF86ScrollUp XF86Search XF86Send XF86Shop XF86Sleep
XF86Suspend XF86Switch_VT_1 XF86Switch_VT_10 XF86Switch_VT_11 XF86Switch_VT_12
XF86Switch_VT_2 XF86Switch_VT_3 XF86Switch_VT_4 XF86Switch_VT_5 XF86Switch_VT_6
XF86Switch_VT_7 XF86Switch_VT_8 XF86Switch_VT_9 XF86TaskPane XF86Tools XF86TouchpadOff
XF86TouchpadOn XF86TouchpadToggle XF86UWB XF86Ungrab XF86WLAN XF86WWAN XF86WWW XF86WakeUp
XF86WebCam XF86Xfer Y Z a ampersand apostrophe asciicircum asciitilde asterisk at b
backslash bar braceleft braceright bracketleft bracketright brokenbar c colon comma d dollar
e equal exclam f g grave greater h i j k l less m minus n numbersign o p parenleft
parenright percent period plus plusminus q question quotedbl r s semicolon slash space t u
underscore v w x y z
""".split()))
