#ifndef TERVIX_DRIVER_TEXTS_H
#define TERVIX_DRIVER_TEXTS_H

/* The driver's Chinese texts, stored as Chinese (GBK, code page 936) bytes:
   that is how they reach the debugger and the log file. */

/* 收到了OnDeviceControl消息2\n */
#define TEXT_DEVICE_CONTROL_RECEIVED "\xca\xd5\xb5\xbd\xc1\xcbOnDeviceControl\xcf\xfb\xcf\xa2" "2\n"
/* 收到了OnDeviceControl消息3\n */
#define TEXT_DRIVER_COMMAND_RECEIVED "\xca\xd5\xb5\xbd\xc1\xcbOnDeviceControl\xcf\xfb\xcf\xa2" "3\n"
/* 收到了OnDeviceControl消息\n */
#define TEXT_COMMAND_HANDLING "\xca\xd5\xb5\xbd\xc1\xcbOnDeviceControl\xcf\xfb\xcf\xa2\n"
/* 清空日志文件失败！status = %x */
#define TEXT_CLEAR_LOG_FAILED \
    "\xc7\xe5\xbf\xd5\xc8\xd5\xd6\xbe\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xa1status = %x"
/* 驱动调用错误!消息号:%d */
#define TEXT_UNKNOWN_COMMAND "\xc7\xfd\xb6\xaf\xb5\xf7\xd3\xc3\xb4\xed\xce\xf3!\xcf\xfb\xcf\xa2\xba\xc5:%d"

#endif
