#!/usr/bin/env python3
# Writes the seed corpora (fuzz/corpus/<target>/): inputs taken from the tests,
# plus the bad inputs found by fuzzing and probing. Run from the repository root.
import os, struct, json
root = 'fuzz/corpus'
def put(target, name, data):
    d = os.path.join(root, target); os.makedirs(d, exist_ok=True)
    if isinstance(data, str): data = data.encode('utf-8')
    open(os.path.join(d, name), 'wb').write(data)

def frame(body):
    if isinstance(body, str): body = body.encode()
    return struct.pack('>i', len(body)) + body

login_ok = '{"bridge":false,"type":50,"dataContent":"{\\"code\\":0,\\"firstLoginTime\\":1700000000000}","from":"0","to":"u9","QoS":false,"sm":-1,"typeu":-1}'
data_pkt = '{"bridge":true,"type":2,"dataContent":"{\\"m\\":\\"hello\\"}","from":"u2","to":"u9","fp":"in-1","QoS":true,"sm":-1,"typeu":3}'
ack = '{"bridge":false,"type":4,"dataContent":"fp-a","from":"0","to":"u9","QoS":false,"sm":-1,"typeu":-1}'
# --- frames: first byte = chunk size
put('im_frames', 'two_frames_one_chunk', b'\x3f' + frame(login_ok) + frame(data_pkt))
put('im_frames', 'split_small_chunks', b'\x02' + frame(data_pkt) + frame(ack))
put('im_frames', 'invalid_length', b'\x10' + bytes.fromhex('0000f001') + b'x' * 8)
put('im_frames', 'negative_length', b'\x10' + bytes.fromhex('ffffffff') + frame('{}'))
put('im_frames', 'limit_length', b'\x3f' + frame('a' * 61440) + frame('{"type":1}'))
put('im_frames', 'not_utf8_then_good', b'\x05' + frame(b'\xff\xfe bad') + frame(ack))
put('im_frames', 'empty_frame', b'\x00' + frame(''))
# --- packets
for name, text in [
    ('empty_object', '{}'),
    ('float_type', '{"type":2.9,"from":123,"to":"u9","fp":"a","QoS":true,"typeu":3}'),
    ('nulls', '{"type":null,"from":null,"fp":null,"typeu":null}'),
    ('type_as_text', '{"type":"2"}'),
    ('large_numbers', '{"type":2,"sm":9007199254740993,"typeu":4294967296,"retryCount":4294967297}'),
    ('type_beyond_64_bits', '{"type":1e20}'),
    ('array', '[1,2]'),
    ('truncated', '{"type":'),
    ('login_answer', login_ok),
    ('login_refused_qos', '{"type":50,"dataContent":"{\\"code\\":1101,\\"firstLoginTime\\":0}","from":"0","to":"u9","fp":"la","QoS":true}'),
    ('data', data_pkt),
    ('error_301', '{"type":52,"dataContent":"{\\"errorCode\\":301,\\"errorMsg\\":\\"login gone\\"}","from":"0","to":"u9"}'),
    ('kickout', '{"type":54,"dataContent":"{\\"code\\":2,\\"reason\\":\\"other device\\"}","from":"0","to":"u9"}'),
    ('kickout_unreadable', '{"type":54,"dataContent":"{\\"code\\":2}","from":"0","to":"u9"}'),
    ('object_content', '{"type":2,"dataContent":{"a":[1,2]},"fp":{"x":1},"QoS":true}'),
    ('login_response_body', '{"code":0,"firstLoginTime":1700000000000}'),
]:
    put('im_packets', name, text)
# --- json readers
for name, text in [
    ('int', '12'), ('float', '-2.9'), ('decimal_text', '" 42 "'), ('float_text', '"4.5"'),
    ('bool_text', '"true"'), ('null', 'null'), ('huge_float', '1e300'), ('big_unsigned', '18446744073709551615'),
    ('keys', '{"user_id": "7", "userId": null, "n": "x", "list": [1, "2", 3.5, true, {"k": []}]}'),
    ('unicode', '{"m":"\\u00fc\\"\\ud83d\\ude00","bad":"\\ud800"}'),
    ('at_limit', '[' * 128 + ']' * 128),
    ('deep_10000', '[' * 10000 + ']' * 10000),
    ('brackets_in_strings', '["' + '[' * 1000 + '\\"{"]'),
    ('not_json', '{bad'),
]:
    put('json_readers', name, text)
# --- message payloads
deep_card_inner = '{"kind":"quorvex_dapp_card_v1","id":"d","scopes":[' + '[' * 100000 + ']' * 100000 + ']}'
for name, text in [
    ('voice', '2500_abc.amr'), ('voice_plus', '+2500_c.amr'), ('voice_space', ' 2500_c.amr'),
    ('voice_huge', '99999999999999999999_c.amr'),
    ('file', '{"fileName":"a.pdf","fileMd5":"m","fileLength":"1024"}'),
    ('location', '{"locationTitle":"Cafe","prewviewImgFileName":"p.jpg","longitude":1.5}'),
    ('contact', '{"type":"1","uid":42,"nickName":"G"}'),
    ('album', json.dumps({"v": 1, "items": [{"n": "f%d" % i, "w": "640", "h": 480.7} for i in range(3)]})),
    ('red_packet', '{"packetId":"p2","packet_id":"p1","message_kind":"TRANSFER","tradeNo":"t"}'),
    ('revoked', '{"uid":"u1","nickName":"{target}","fp":"f"}'),
    ('voip', '{"voipType":1,"duration":65}'),
    ('meeting_card', '{"meetingId":"m1","title":"T"}'),
    ('dapp_card', '{"kind":"quorvex_dapp_card_v1","id":5,"name":"Swap","icon_url":"http://x/i.png","scopes":"a, b","capabilities":["sign"]}'),
    ('dapp_card_deep', '{"id":"d","scopes":[' + '[' * 100000 + ']' * 100000 + ']}'),
    ('group_share_deep_card', json.dumps({"msg_type": "12", "msg_content": deep_card_inner})),
    ('group_share_file', '{"material_id":"17","src_uid":"u1","msg_type":"5","msg_content":"{\\"fileName\\":\\"a.txt\\"}","fingerprint":"f","parent_fp":"p"}'),
    ('message_row', '{"fingerprint":"f","from_uid":"a","to_id":"b","chat_type":0,"msg_type":1,"content":"x","time_ms":7,"quote_content":"{\\"v\\":1,\\"items\\":[]}","quote_type":0,"quote_status":0}'),
    ('conversation_row', '{"alarm_type":4,"data_id":"p","title":null,"updated_at":"9","unread":2,"always_top":1}'),
    ('user', '{"user_uid":"7","nickname":"N","user_avatar_file_name":"a.jpg"}'),
]:
    put('message_payloads', name, text)
# --- box codec
def u32(n): return struct.pack('<I', n)
def text(s): b = s.encode(); return u32(len(b)) + b
put('box_codec', 'null', b'\x00')
put('box_codec', 'int', b'\x01' + struct.pack('<q', -5))
put('box_codec', 'double', b'\x02' + struct.pack('<d', 1.5))
put('box_codec', 'bool', b'\x03\x01')
put('box_codec', 'text', b'\x04' + text('h\u00e9llo'))
put('box_codec', 'datetime_utc', b'\x05' + struct.pack('<q', 1700000000000) + b'\x01')
put('box_codec', 'list', b'\x06' + u32(3) + b'\x00' + b'\x03\x00' + b'\x04' + text('x'))
put('box_codec', 'map', b'\x07' + u32(2) + text('a') + b'\x01' + struct.pack('<q', 1) + text('b') + b'\x06' + u32(0))
put('box_codec', 'record', bytes([32 + 3, 2, 0]) + b'\x04' + text('0xabc') + bytes([1]) + b'\x03\x01')
put('box_codec', 'record_unsorted_fields', bytes([32 + 4, 2, 5]) + b'\x00' + bytes([1]) + b'\x00')
put('box_codec', 'huge_count', b'\x06' + u32(0xffffffff) + b'\x00')
put('box_codec', 'nested_lists', (b'\x06' + u32(1)) * 40 + b'\x00')
put('box_codec', 'trailing_byte', b'\x00\x00')
put('box_codec', 'text_overrun', b'\x04' + u32(100) + b'abc')
# --- vault envelope
put('vault_envelope', 'known_vector', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'two_parts', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v')
put('vault_envelope', 'short_salt', 'AAEC.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'short_ciphertext', 'AAECAwQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.Rksd')
put('vault_envelope', 'bad_base64', 'AAEC*wQFBgcICQoLDA0ODw==.ZGVmZ2hpamtsbW5v.RksdtzM3d7eiEicRUetBSZIDHDERX+zQDr7zAqFaGIeTjIuiHAY=')
put('vault_envelope', 'empty', '')
# --- amounts: first byte = decimals
def amt(d, s): return struct.pack('b', d) + s.encode()
for name, d, s in [
    ('token', 6, '1.234567'), ('ether', 6, '1'), ('leading_dot', 2, '.5'), ('trailing_dot', 2, '2.'),
    ('negative', 2, '-1.2345678'), ('hex', 0, '0x0de0b6b3a7640000'), ('max_uint256', 6, str(2**256 - 1)),
    ('79_digits', 0, '9' * 79), ('leading_zeros', 0, '0' * 1000 + '12'), ('long_fraction', 2, '0.' + '1' * 4097),
    ('long_integer', 6, '7' * 100000), ('exponent', 0, '1e18'), ('int_min_decimals', -128, '5'),
    ('int_max_decimals', 127, '5'), ('factor', 0, '1.125'),
]:
    put('amounts', name, amt(d, s))
# --- erc20 output
w = lambda n: n.to_bytes(32, 'big')
put('erc20_output', 'uint256', w(10**18))
put('erc20_output', 'bool_true', w(1))
put('erc20_output', 'string_usdt', w(32) + w(4) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'string_huge_offset', w(2**255) + w(4) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'string_huge_length', w(32) + w(2**64) + b'USDT'.ljust(32, b'\0'))
put('erc20_output', 'short', b'\x01\x02\x03')
put('erc20_output', 'empty', b'')
# --- transaction json
for name, text in [
    ('legacy', '{"chainId":1,"nonce":9,"gasPrice":"20000000000","gasLimit":21000,"to":"0x3535353535353535353535353535353535353535","value":"1000000000000000000"}'),
    ('eip1559', '{"chainId":"0x38","nonce":0,"maxFeePerGas":"19800000000","maxPriorityFeePerGas":1000000000,"gasLimit":37800,"to":"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed","value":0,"data":"0xa9059cbb"}'),
    ('bad_checksum', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"to":"0x5aaeb6053F3E94C9b9A09f33669435E7Ef1BeAed"}'),
    ('huge_value', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"value":"' + str(2**256) + '"}'),
    ('negative', '{"chainId":1,"nonce":-1,"gasPrice":1,"gasLimit":21000}'),
    ('unknown_field', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"from":"x"}'),
    ('both_fee_modes', '{"chainId":1,"nonce":0,"gasPrice":1,"maxFeePerGas":2,"gasLimit":21000}'),
    ('odd_hex_data', '{"chainId":1,"nonce":0,"gasPrice":1,"gasLimit":21000,"data":"0xabc"}'),
]:
    put('transaction_json', name, text)
