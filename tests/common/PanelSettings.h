#pragma once
// The settings of the xfce4-panel that the desktop test and the start-up
// benchmark run as the tray host: one panel along the top of the screen
// holding the system tray alone. Written to
// <XDG_CONFIG_HOME>/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml of the
// panel's home before it starts (xfconfd, which the session bus starts,
// reads it from there).

namespace panel_settings {

inline constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
// The panel's height in pixels (its "size" above).
inline constexpr int kHeight = 32;

}  // namespace panel_settings
